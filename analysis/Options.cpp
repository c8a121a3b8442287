#include "Options.h"

#include <QGroupBox>
#include <QVBoxLayout>

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName("Form4");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    GroupBox3 = new QGroupBox("Language", this);
    GroupBox3->setObjectName("GroupBox3");
    layout->addWidget(GroupBox3);
}

// The stored settings and the language tables arrive with the full dialog.
void TForm4::rulang() {}
void TForm4::storeOptions() {}
