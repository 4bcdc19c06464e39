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
    SceneSettings record = {};
    setDefaultSettings(record);
    if (argc == 4) {
        record.count = std::atoi(argv[2]);
        record.detail = std::atoi(argv[3]);
    }
    saveSettings(record, std::strtof(argv[1], nullptr));
    return 0;
}
