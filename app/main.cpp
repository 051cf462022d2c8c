#include "Application.h"
#include "Unit1.h"
#include "Unit3.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Form1 = application.CreateForm<TForm1>();
  Info = application.CreateForm<TInfo>();
  return application.Run();
}
