#include "Unit3.h"

#include "ui_Unit3.h"

TInfo* Info = nullptr;

TInfo::TInfo(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TInfo>()) {
  m_ui->setupUi(this);
}

TInfo::~TInfo() = default;
