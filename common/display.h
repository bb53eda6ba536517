// What a feature asks of the screen beyond drawing on the console model.
#pragma once

namespace murmlix {

class Display {
 public:
  virtual ~Display() = default;
  // The feature takes the whole screen from here on. On a terminal smaller than 80 x 25:
  // Illegal function call, before anything is drawn.
  virtual void begin_full_screen() = 0;
  // Shows what was drawn so far; done before every keyboard wait and at the end.
  virtual void flush() = 0;
};

}  // namespace murmlix
