/* Reads the pixels of a preview as Wine 8 draws them, for the pictures and the end-to-end test:
   a native Linux program (Xlib), not a Windows one. Wine draws the OpenGL of a child window (the
   saver's preview, the dialog's preview) into a hidden X window, the only child of a 1 x 1 window
   at (-1, -1), and never copies it to the screen. Screenshots show that window black because they
   apply its DirectColor colormap, which nothing initialises; its raw pixel values are the colours
   drawn.
     preview_pixels list                 each hidden window: its id, size and lit pixels
     preview_pixels ppm FILE             the one hidden window's pixels, as a binary PPM
     preview_pixels paste IN OUT R G B   IN (a binary PPM screenshot) with the one hidden window's
                                         pixels over the one area of its size in colour R G B
   Exit codes: 0 done, 1 no hidden window (or several, or no such area), 2 wrong use or no display.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { done = 0, notFound = 1, wrongUse = 2 };
enum { mostWindows = 16 };

typedef struct {
    int width, height;
    unsigned char* rgb; /* rows top-down, 3 bytes a pixel */
} Picture;

static Picture newPicture(int width, int height) {
    Picture p = {width, height, calloc((size_t)width * (size_t)height, 3)};
    return p;
}

/* The hidden windows of child-window OpenGL: the children of root's 1 x 1 windows at (-1, -1). */
static int findHiddenWindows(Display* display, Window* found, int most) {
    Window root, parent, *children = NULL;
    unsigned count = 0;
    int n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.width != 1 || a.height != 1 ||
            a.x != -1 || a.y != -1)
            continue;
        Window* inner = NULL;
        unsigned innerCount = 0;
        if (XQueryTree(display, children[i], &root, &parent, &inner, &innerCount)) {
            for (unsigned j = 0; j < innerCount && n < most; ++j)
                found[n++] = inner[j];
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return n;
}

/* One channel of a raw pixel value, by the image's mask, scaled to 0..255. */
static unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    unsigned shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return (unsigned char)(((pixel >> shift) & mask) * 255 / mask);
}

/* The window's raw pixel values read as the masks of its visual say, no colormap applied. */
static Picture readWindow(Display* display, Window window) {
    Picture p = {0, 0, NULL};
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height <= 0)
        return p;
    XImage* image =
        XGetImage(display, window, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image)
        return p;
    p = newPicture(a.width, a.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = p.rgb + 3 * ((size_t)y * (size_t)p.width + (size_t)x);
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return p;
}

static long litPixels(const Picture* p) {
    long lit = 0;
    for (size_t i = 0; i < (size_t)p->width * (size_t)p->height; ++i)
        lit += (p->rgb[3 * i] | p->rgb[3 * i + 1] | p->rgb[3 * i + 2]) != 0;
    return lit;
}

static int writePpm(const char* file, const Picture* p) {
    FILE* out = fopen(file, "wb");
    if (!out)
        return 0;
    fprintf(out, "P6\n%d %d\n255\n", p->width, p->height);
    const size_t bytes = (size_t)p->width * (size_t)p->height * 3;
    const int written = fwrite(p->rgb, 1, bytes, out) == bytes;
    return fclose(out) == 0 && written;
}

/* A binary PPM of 8-bit channels, as ImageMagick writes one. */
static Picture readPpm(const char* file) {
    Picture p = {0, 0, NULL};
    FILE* in = fopen(file, "rb");
    int width = 0, height = 0, most = 0;
    if (!in)
        return p;
    if (fscanf(in, "P6 %d %d %d", &width, &height, &most) == 3 && most == 255 && width > 0 &&
        height > 0 && fgetc(in) != EOF) {
        p = newPicture(width, height);
        const size_t bytes = (size_t)width * (size_t)height * 3;
        if (fread(p.rgb, 1, bytes, in) != bytes) {
            free(p.rgb);
            p.rgb = NULL;
            p.width = p.height = 0;
        }
    }
    fclose(in);
    return p;
}

/* The top-left corner of the one width x height area all in the colour given; 0 when there is
   none or more than one. A table of summed counts of other-coloured pixels finds each area in
   one step. */
static int findArea(const Picture* shot, int width, int height, const unsigned char colour[3],
                    int* left, int* top) {
    const int w = shot->width, h = shot->height;
    long* sums = calloc((size_t)(w + 1) * (size_t)(h + 1), sizeof *sums);
    if (!sums)
        return 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* px = shot->rgb + 3 * ((size_t)y * (size_t)w + (size_t)x);
            const long other = memcmp(px, colour, 3) != 0;
            sums[(size_t)(y + 1) * (size_t)(w + 1) + (size_t)(x + 1)] =
                other + sums[(size_t)y * (size_t)(w + 1) + (size_t)(x + 1)] +
                sums[(size_t)(y + 1) * (size_t)(w + 1) + (size_t)x] -
                sums[(size_t)y * (size_t)(w + 1) + (size_t)x];
        }
    }
    int areas = 0;
    for (int y = 0; y + height <= h; ++y) {
        for (int x = 0; x + width <= w; ++x) {
            const size_t row = (size_t)(w + 1), x0 = (size_t)x, x1 = (size_t)(x + width);
            const size_t y0 = (size_t)y * row, y1 = (size_t)(y + height) * row;
            if (sums[y1 + x1] - sums[y0 + x1] - sums[y1 + x0] + sums[y0 + x0] == 0) {
                *left = x;
                *top = y;
                ++areas;
            }
        }
    }
    free(sums);
    return areas == 1;
}

static int paste(const Picture* preview, const char* in, const char* out,
                 const unsigned char colour[3]) {
    Picture shot = readPpm(in);
    int left = 0, top = 0;
    if (!shot.rgb) {
        fprintf(stderr, "preview_pixels: %s is no binary PPM of 8-bit channels\n", in);
        return wrongUse;
    }
    if (!findArea(&shot, preview->width, preview->height, colour, &left, &top)) {
        fprintf(stderr, "preview_pixels: no single %dx%d area of colour %d,%d,%d in %s\n",
                preview->width, preview->height, colour[0], colour[1], colour[2], in);
        free(shot.rgb);
        return notFound;
    }
    for (int y = 0; y < preview->height; ++y)
        memcpy(shot.rgb + 3 * ((size_t)(top + y) * (size_t)shot.width + (size_t)left),
               preview->rgb + 3 * (size_t)y * (size_t)preview->width, 3 * (size_t)preview->width);
    const int written = writePpm(out, &shot);
    free(shot.rgb);
    return written ? done : wrongUse;
}

static int usage(void) {
    fprintf(stderr, "usage: preview_pixels list | ppm FILE | paste IN OUT R G B\n");
    return wrongUse;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "preview_pixels: no X display (DISPLAY=%s)\n", getenv("DISPLAY"));
        return wrongUse;
    }
    Window windows[mostWindows];
    const int count = findHiddenWindows(display, windows, mostWindows);
    int result = done;
    if (strcmp(argv[1], "list") == 0 && argc == 2) {
        for (int i = 0; i < count; ++i) {
            Picture p = readWindow(display, windows[i]);
            printf("0x%lx %dx%d lit %ld\n", windows[i], p.width, p.height, litPixels(&p));
            free(p.rgb);
        }
        result = count > 0 ? done : notFound;
    } else if ((strcmp(argv[1], "ppm") == 0 && argc == 3) ||
               (strcmp(argv[1], "paste") == 0 && argc == 7)) {
        if (count != 1) {
            fprintf(stderr, "preview_pixels: %d hidden windows, not one\n", count);
            result = notFound;
        } else {
            Picture p = readWindow(display, windows[0]);
            if (!p.rgb) {
                result = notFound;
            } else if (strcmp(argv[1], "ppm") == 0) {
                result = writePpm(argv[2], &p) ? done : wrongUse;
            } else {
                const unsigned char colour[3] = {(unsigned char)atoi(argv[4]),
                                                 (unsigned char)atoi(argv[5]),
                                                 (unsigned char)atoi(argv[6])};
                result = paste(&p, argv[2], argv[3], colour);
            }
            free(p.rgb);
        }
    } else {
        result = usage();
    }
    XCloseDisplay(display);
    return result;
}
