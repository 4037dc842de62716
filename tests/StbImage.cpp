// stb's PNG reader and writer for the tests, compiled once: the reader checks the PNGs the core
// writes, the writer is the one the core wrote PNGs with before, against which they are measured.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
