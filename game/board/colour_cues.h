#pragma once
// Cues that do not rely on hue: a small symbol for each palette colour, on its palette button and
// beside the number of every open cell of that colour. With the option off (the default), only
// colours that a common colour-vision deficiency would confuse with another of the picture show
// their symbols, on their palette buttons. The option is the player's ("colourSymbols" in the store,
// 1 on, 0 off), else the setting ui.colour_symbols (on or off).
//
// A component on the board's object, made on first use and kept in line once a frame (sync);
// it dies with the scene. Cell symbols hang on a layer in the board container, as the board's
// marks do, and show only while a cell is large enough on screen for a symbol to be read.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace game {

class Board;

class ColourCues : public engine::Behaviour {
 public:
  // A cell's side on screen (logical pixels) from which its symbol shows.
  // At it a symbol (three tenths of the side) is 12 px across, as small as its shape still reads.
  static constexpr float kMinCellPixels = 40;

  static ColourCues& of(Board& m);
  // Reads the store and the settings: at a board's build, not every frame.
  static bool optionOn();
  static void setOption(bool on);

  // newBoard: the palette or the board was just built.
  void sync(bool newBoard = false);

  // Whether palette position k's button shows its symbol, and whether cell symbols show now.
  bool buttonShowsSymbol(std::size_t k) const { return k < buttonShown_.size() && buttonShown_[k]; }
  bool cellSymbolsShown() const;
  // The symbol over cell (x, y), or nullptr.
  const engine::TextureWidget* symbolAt(int x, int y) const;

 private:
  Board* host() const;
  void build();
  void hidePainted();
  std::shared_ptr<engine::Texture> symbol(std::size_t k, bool lightInk);

  std::vector<bool> buttonShown_;
  engine::ObjectRef layer_;
  std::vector<engine::ComponentRef<engine::TextureWidget>> cells_;  // by x * height + y
  int height_ = 0;
  std::int64_t counted_ = -1;  // cells left to paint when the symbols were last brought in line
  bool option_ = false;
  // setOption counts its calls, so a frame sees a change of mind without asking the store.
  static inline unsigned optionChanges_ = 0;
  unsigned optionSeen_ = 0;
  std::vector<std::shared_ptr<engine::Texture>> textures_;  // by 2 * k + lightInk
};

}  // namespace game
