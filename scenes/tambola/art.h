// The Tambola pictures, drawn in code: balls, the ticket's paper, icons and the emblem.
#pragma once

#include <vector>

#include "engine/picture/texture.h"

namespace scenes::tambola_art {

// Ball faces in five colours, each a shaded sphere with a white disc for the number.
std::vector<engine::Sprite> ballFaces();
engine::Sprite ticketPaper();
engine::Sprite numberDisc();  // one position of a ticket or the board
engine::Sprite soundOn();
engine::Sprite soundOff();
engine::Sprite bell();
engine::Sprite share();
engine::Sprite tick();  // the "draw verified" mark
engine::Sprite emblem();
engine::Sprite rounded();
// What a remote picture's place shows until the picture arrives, and if it never does: a dim
// panel, not the blank white of an empty picture.
engine::Sprite pictureWell();  // a plain rounded box, tinted by its image's colour

}  // namespace scenes::tambola_art
