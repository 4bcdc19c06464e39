// Stores the settings a benchmark run uses, through the saver's own settings writer: the
// default scene record or one with the given object count and detail, and the processor-usage
// fraction.
//   quellmara_bench_settings <fraction> [<objects> <detail>]
#include <cstdio>
#include <cstdlib>

#include "config/settings_store.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: quellmara_bench_settings <fraction> [<objects> <detail>]\n");
        return 2;
    }
    SphereScene scene;
    if (argc == 4) {
        scene.setCount(std::atoi(argv[2]));
        scene.setDetail(std::atoi(argv[3]));
    }
    saveSettings(scene, std::strtof(argv[1], nullptr));
    return 0;
}
