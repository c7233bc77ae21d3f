// The one translation unit that compiles stb's picture decoder and PNG encoder. Only PNG and
// JPEG are built in, so downloaded bytes never reach stb's rarer and less tested formats.
#include "engine/picture/picture.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS (engine::picture::maxSide)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
