// The console and keyboard of a program that prints lines, on a Terminal: the model shown on
// standard output as a stream of lines, keys from standard input. All of brisko's console;
// StandardConsole adds the full screens, whose renderers brisko then never loads.
#pragma once

#include "common/console.h"
#include "common/keyboard.h"
#include "common/terminal.h"
#include "terminal/stream_output.h"

namespace murmlix {

class LineConsole {
 public:
  explicit LineConsole(Terminal& terminal);
  // Shows what is left to show.
  virtual ~LineConsole();
  LineConsole(const LineConsole&) = delete;
  LineConsole& operator=(const LineConsole&) = delete;

  // The console model the features draw on.
  Console& model() { return console_; }
  Terminal& terminal() { return terminal_; }
  // Keys for the features: what was printed is shown before every poll and wait.
  Keyboard& keyboard() { return keys_; }
  // Shows what was printed so far.
  virtual void flush();

 protected:
  StreamOutput& stream() { return stream_; }

 private:
  class FlushingKeyboard : public Keyboard {
   public:
    explicit FlushingKeyboard(LineConsole& owner) : owner_(owner) {}
    std::string poll() override;
    std::string wait() override;

   private:
    LineConsole& owner_;
  };

  Terminal& terminal_;
  StreamOutput stream_;
  Console console_{Console::StreamOnly{}};
  FlushingKeyboard keys_{*this};
};

}  // namespace murmlix
