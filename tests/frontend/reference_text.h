// Widths laid out by SDL_ttf itself with the Devanagari font: the reference the frontend's
// text must match when shaped and beat when not.
#pragma once

#include <SDL_ttf.h>

#include <string>

#include "frontend/text.h"

inline int lohitWidth(const std::string& text, int size, bool shaped) {
    if (TTF_Init() != 0) return -1;
    TTF_Font* font = TTF_OpenFont(frontend::debianFonts().devanagari.c_str(), size);
    int width = -1, height = 0;
    if (font) {
        if (shaped) {
            TTF_SetFontScriptName(font, "Deva");
            TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
        }
        TTF_SizeUTF8(font, text.c_str(), &width, &height);
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return width;
}
