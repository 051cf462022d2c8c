#include "Application.h"
#include "CommandLine.h"
#include "Unit1.h"
#include "Unit3.h"

int main(int argc, char** argv) {
  if (argc > 1) return AnswerCommandLine(argc, argv);
  TApplication application(argc, argv);
  Form1 = application.CreateForm<TForm1>();
  Info = application.CreateForm<TInfo>();
  return application.Run();
}
