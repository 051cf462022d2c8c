#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QLabel;
class TBitBtn;
class TImage;
class TStaticText;
namespace Ui {
class TInfo;
}

// The information window: what the panel is for and how the adapter is wired. Shown modally;
// OK and Enter close it with Accepted, the close box with Rejected, Escape does nothing. Closing
// only hides it, so the next showing is the same window with the same contents.
class TInfo : public QDialog {
  Q_OBJECT

public:
  explicit TInfo(QWidget* parent = nullptr);
  ~TInfo() override;

  // Controls, all owned by the window.
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TStaticText* StaticText1 = nullptr;
  TImage* Image1 = nullptr;
  TBitBtn* BitBtn1 = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::unique_ptr<Ui::TInfo> m_ui;
};

extern TInfo* Info;
