// Shows the program's error box for the message given on the command line, through the program's
// own application object as if the program file were "kamera"; ends when the box is closed.
#include "Application.h"

#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string message = argv[1];
  char programName[] = "kamera";
  char* programArgv[] = {programName, nullptr};
  int programArgc = 1;
  TApplication application(programArgc, programArgv);
  application.ShowException(std::make_exception_ptr(std::runtime_error(message)));
  return 0;
}
