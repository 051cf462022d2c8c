#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TInfo;
}

// The information window: what the panel is for and how the adapter is wired.
class TInfo : public QDialog {
  Q_OBJECT

public:
  explicit TInfo(QWidget* parent = nullptr);
  ~TInfo() override;

private:
  std::unique_ptr<Ui::TInfo> m_ui;
};

extern TInfo* Info;
