// What a feature asks of the screen beyond drawing on the console model.
#pragma once

namespace murmlix {

class GraphicsScreen;

class Display {
 public:
  virtual ~Display() = default;
  // The feature takes the whole screen from here on. On a terminal smaller than 80 x 25:
  // Illegal function call, before anything is drawn.
  virtual void begin_full_screen() = 0;
  // Shows what was drawn so far; done before every keyboard wait and at the end.
  virtual void flush() = 0;
  // The feature draws on a graphics picture of 80 x 30 cells from here on. Unless the screen
  // can show one (a terminal of at least 80 x 30): Illegal function call, before anything of it
  // is shown.
  virtual void begin_graphics() = 0;
  // Shows the picture as it is now, cells and palette.
  virtual void show(const GraphicsScreen& screen) = 0;
};

}  // namespace murmlix
