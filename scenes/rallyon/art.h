// The team battle's pictures, painted in code: the eight team colours and logos, discs, figures,
// tokens with their numbers, stumps and the rounded panels of the screens.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/picture/texture.h"

namespace scenes::rallyon_art {

using SpritePtr = std::shared_ptr<const engine::Sprite>;

struct TeamColors {
    engine::Color main, second;
};
const TeamColors& teamColors(int teamId);

// RGBA of a pixel (x right, y down) of a width x height picture.
using Painter = std::function<engine::Color(int x, int y)>;
SpritePtr paint(const std::string& name, int width, int height, const Painter& painter);

// Each picture is painted once per process.
SpritePtr teamLogo(int teamId);    // a round badge with the team's emblem
SpritePtr teamDisc(int teamId);    // a striker or wrestler seen from above
SpritePtr teamFigure(int teamId);  // a player figure seen from above, in the team's kit
SpritePtr tapButton(int teamId);   // Mupo's big round tap button
SpritePtr runToken(int run);       // -1 the wicket, else the run number on a ball
SpritePtr stumps(bool knockedOver);
// Mupo's ring from above: the apron around a mat of `matRadius` and its red circle (units).
SpritePtr wrestlingRing(float matRadius, float apron);
SpritePtr roundedBox();             // white, for nine-slice panels and buttons
SpritePtr ring();                   // a white circle outline
SpritePtr dot();                    // a white filled circle
SpritePtr resultBadge(int result);  // 0 win (cup), 1 lost, 2 tie
constexpr float kRoundedBorder = 28;

}  // namespace scenes::rallyon_art
