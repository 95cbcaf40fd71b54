/*
 * Lets the user replace the head picture: a chosen file is checked and decoded, shown as a
 * preview, and handed to the personal centre on OK. TakeFile is the gate: it sets picture_ and
 * bytes_ together, and a showing made by the program empties both, so OK passes on a picture and
 * file bytes that belong to each other. Closing deletes the form, so no plain pointer to it may be
 * kept past close().
 */
#include "uResetHeadIcon.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UnitFunctionsUi.h"
#include "uShowText.h"
#include "uUserCenter.h"

QPointer<TResetHeadIconForm> ResetHeadIconForm;

using namespace uResetHeadIcon;

namespace {
QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}
}  // namespace

TResetHeadIconForm::TResetHeadIconForm(TfrmUserCenter* centre, QWidget* parent)
    : QWidget(parent), centre_(centre) {
  setObjectName(QStringLiteral("ResetHeadIconForm"));
  setWindowTitle(QStringLiteral("修改头像"));
  setAutoFillBackground(true);
  // Its own OK and Cancel free it, so that the centre can open a fresh one.
  setAttribute(Qt::WA_DeleteOnClose, true);
  auto* row = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("当前头像"), this));
  img_Head = new QLabel(this);
  img_Head->setObjectName(QStringLiteral("img_Head"));
  img_Head->setFixedSize(127, 127);
  img_Head->setScaledContents(true);
  left->addWidget(img_Head);
  left->addStretch(1);
  row->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("设置新头像"), this));
  right->addWidget(new QLabel(QStringLiteral("支持JPG、BMP、PNG、GIF格式图片"), this));
  right->addWidget(new QLabel(QStringLiteral("图片最大150K"), this));
  btn_browser = Button(this, QStringLiteral("上传头像"), "btn_browser");
  btn_OK = Button(this, QStringLiteral("确  定"), "btn_OK");
  btn_Cancel = Button(this, QStringLiteral("取  消"), "btn_Cancel");
  for (QPushButton* b : {btn_browser, btn_OK, btn_Cancel}) right->addWidget(b);
  right->addStretch(1);
  row->addLayout(right, 1);
  connect(btn_browser, &QPushButton::clicked, this, &TResetHeadIconForm::btn_browserClick);
  connect(btn_OK, &QPushButton::clicked, this, &TResetHeadIconForm::btn_OKClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &TResetHeadIconForm::btn_CancelClick);
  ResetHeadIconForm = this;
  SetPlainTextLabels(this);
}

TResetHeadIconForm::~TResetHeadIconForm() {
  // The global still names this form here, since a QPointer is emptied only by the QObject
  // destructor; a newer form that has taken it over is left alone.
  if (ResetHeadIconForm == this) ResetHeadIconForm.clear();
}

void TResetHeadIconForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event from the window system, such as a restore after minimising, must not throw away a
  // picture already picked.
  if (event->spontaneous()) return;
  // The picture the centre shows, the default one for a user without a stored picture.
  if (centre_) img_Head->setPixmap(centre_->img_Head->pixmap());
  picture_ = QImage();
  bytes_.clear();
  btn_OK->setEnabled(false);
}

bool TResetHeadIconForm::TakeFile(const QString& path) {
  QString description, name, extension;
  // Only a recognised wrong type is refused here; a file the detection cannot name goes on and has
  // to pass the decoding below.
  if (DetectFileTypeByFile(path, description, name, extension)) {
    const QString ext = extension.toLower();
    if (ext != QLatin1String("bmp") && ext != QLatin1String("jpg") && ext != QLatin1String("png") &&
        ext != QLatin1String("gif")) {
      MsgBoxInfo(kWrongType, kCaption);
      return false;
    }
  }
  if (QFileInfo(path).size() > kMaxBytes) {
    MsgBoxInfo(kTooLarge, kCaption);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // One byte beyond the limit is asked for: 153601 bytes read from a file that grew after the size
  // check give it away without loading the rest.
  const QByteArray bytes = file.read(kMaxBytes + 1);
  QImage image;
  // A file that is no picture leaves the chooser as it was.
  if (bytes.size() > kMaxBytes || !image.loadFromData(bytes)) return false;
  picture_ = image;
  bytes_ = bytes;
  img_Head->setPixmap(QPixmap::fromImage(image));
  btn_OK->setEnabled(true);
  return true;
}

void TResetHeadIconForm::btn_browserClick() {
  const QString path =
      ChooseFileHook ? ChooseFileHook()
                     : QFileDialog::getOpenFileName(this, kCaption, QString(),
                                                    QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png *.gif)"));
  if (!path.isEmpty()) TakeFile(path);
}

void TResetHeadIconForm::btn_OKClick() {
  // The button is disabled until TakeFile succeeds, so this answers a direct call of the method.
  if (picture_.isNull()) {
    MsgBoxInfo(kNoPicture, kCaption);
    return;
  }
  if (centre_) centre_->SetHeadPicture(picture_, bytes_);
  close();
}

void TResetHeadIconForm::btn_CancelClick() {
  close();
}
