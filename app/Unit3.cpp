#include "Unit3.h"

#include "BitBtn.h"
#include "DesignFonts.h"
#include "Image.h"
#include "ScreenPlacement.h"
#include "ShowPlacement.h"
#include "StaticText.h"
#include "ui_Unit3.h"

#include <QKeyEvent>
#include <QLabel>

TInfo* Info = nullptr;

TInfo::TInfo(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TInfo>()) {
  m_ui->setupUi(this);
  Label1 = m_ui->Label1;
  Label2 = m_ui->Label2;
  StaticText1 = m_ui->StaticText1;
  Image1 = m_ui->Image1;
  BitBtn1 = m_ui->BitBtn1;

  // An ordinary resizable window rather than a dialog frame: system menu, minimise, maximise.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // The scroll area and its content have no background role of their own, so they show this.
  // Texts on it keep the window-text colour, which Qt would otherwise take as button text.
  setBackgroundRole(QPalette::Button);
  for (QLabel* label : {Label1, Label2}) label->setForegroundRole(QPalette::WindowText);
  applyDesignFonts(this);
  // The labels take the size of their texts in their final fonts.
  Label1->adjustSize();
  Label2->adjustSize();
  // The outer corner, as designed; a window that has been moved is not centred by Qt. Each time
  // it is shown, it stays there, or where the user left it, whenever its frame fits there.
  move(192, 107);
  new ShowPlacement(*this, keptOnScreen);
}

TInfo::~TInfo() = default;

void TInfo::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Escape must not close it (the close box still does).
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
