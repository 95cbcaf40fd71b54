/*
 * Shows the program's system parameters as sliding switches plus a refresh interval, and sends
 * each change to the server at once. The table in Groups() defines the switches; the constructor
 * makes one slider per line and files it in switches_ under its parameter name. A click goes
 * through nextCheckState and BeforeChange to SetSwitchParam, which changes the shared
 * SystemParamList and uploads it; the slider moves only if that succeeds. SystemParamList must be
 * loaded before the window is created, because the constructor ends by showing its values.
 */
#include "UnitSystemConfig.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "UApiIntf_Ruv.h"
#include "UnitRefDataCommon.h"
#include "uFieldKeys.h"
#include "uShowText.h"

using namespace systemconfig_text;

QPointer<TfrmSystemConfig> frmSystemConfig;

namespace {

// description is UTF-8 text for the label; param must equal the Param of an entry in
// SystemParamList exactly, or a click ends in the kNoParam box.
struct TSwitchLine {
  const char* description;
  const char* param;
};

struct TSwitchGroup {
  const char* caption;
  std::initializer_list<TSwitchLine> lines;
};

// Groups and lines appear on the page in this order. A new line here is enough to get a working
// switch, provided its parameter is in SystemParamList.
const std::initializer_list<TSwitchGroup>& Groups() {
  static const std::initializer_list<TSwitchGroup> groups = {
      {"教案模板管理",
       {{"●  只显示与用户自己教的年级相关的模板", "TempLesson_Grade"},
        {"●  只显示与用户自己教的学科相关的模板", "TempLesson_Subject"}}},
      {"备课包模板管理",
       {{"●  只显示与用户自己教的年级相关的模板", "TempPacks_Grade"},
        {"●  只显示与用户自己教的学科相关的模板", "TempPacks_Subject"},
        {"●  新建备课任务选择备课包模板时只显示\n适用于该备课任务课程类型的模板", "CreateTask_PacksTemp"}}},
      {"系统共享备课包查询",
       {{"●  只显示与用户自己教的年级相关的备课包", "Packs_Grade"},
        {"●  只显示与用户自己教的学科相关的备课包", "Packs_Subject"}}},
      {"邀请老师参与备课任务",
       {{"●  只能邀请同级或下级老师", "InviterTeacher_Dept"},
        {"●  只能邀请授课年级与当前任务相同的老师", "InviterTeacher_Grade"},
        {"●  只能邀请授课学科与当前任务相同的老师", "InviterTeacher_Subject"}}},
      {"备课讨论", {{"●  在备课包查看窗口可以查看备课讨论", "Talk_VisibleInPacks"}}},
      {"个人中心", {{"●  允许用户自行设定授课的年级学科", "UserSetup_SubjectGrade"}}},
      {"下载备课包内的资源文档",
       {{"●  只能下载与用户自己教的年级相关的备课包资源", "Download_Grade"},
        {"●  只能下载与用户自己教的学科相关的备课包资源", "Download_Subject"}}},
  };
  return groups;
}

// The result points into SystemParamList, so it is good only until that list is changed or
// replaced. The match is case-sensitive and the first one wins.
rSystemParam* FindParam(const QString& name) {
  for (rSystemParam& p : SystemParamList)
    if (p.Param == name) return &p;
  return nullptr;
}

}  // namespace

// ---- The slider ----

TOnOffSwitch::TOnOffSwitch(QWidget* parent) : QAbstractButton(parent) {
  // Without this, setChecked would have no effect and the slider would stay off.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

QSize TOnOffSwitch::sizeHint() const {
  return {64, 24};
}

// Qt calls this for a click or the Space key, not for setChecked from code. That is why ShowParams
// can set the sliders without sending anything. When BeforeChange refuses, the state stays as it
// was and toggled is not emitted.
void TOnOffSwitch::nextCheckState() {
  const bool next = !isChecked();
  if (BeforeChange && !BeforeChange(next)) return;
  setChecked(next);
}

void TOnOffSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At the hinted 64 by 24 the track is 62 by 22 from (1, 1).
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const bool on = isChecked();
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(0x2e, 0x9d, 0x4f) : QColor(0xb8, 0xb8, 0xb8));
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const qreal knob = r.height() - 4;
  // With that track the knob is 18 wide and starts at x 43 when on, at x 3 when off.
  const QRectF k(on ? r.right() - knob - 2 : r.left() + 2, r.top() + 2, knob, knob);
  p.setBrush(Qt::white);
  p.drawEllipse(k);
  p.setPen(Qt::white);
  // The caption takes the side the knob leaves free: x 7 to 41 when on, 23 to 59 when off.
  const QRectF textArea = on ? QRectF(r.left() + 6, r.top(), r.width() - knob - 10, r.height())
                             : QRectF(k.right() + 2, r.top(), r.right() - k.right() - 6, r.height());
  p.drawText(textArea, Qt::AlignCenter, on ? QStringLiteral("开") : QStringLiteral("关"));
}

// ---- The window ----

const QStringList& TfrmSystemConfig::SwitchParams() {
  // Built on the first call from the same table as the sliders, so names and sliders cannot drift
  // apart. The refresh interval is not among them.
  static const QStringList names = [] {
    QStringList n;
    for (const TSwitchGroup& g : Groups())
      for (const TSwitchLine& line : g.lines) n << QLatin1String(line.param);
    return n;
  }();
  return names;
}

TfrmSystemConfig::TfrmSystemConfig(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSystemConfig"));
  setWindowTitle(QStringLiteral("系统设置"));
  auto* l = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  auto* scroll = new QScrollArea(tabs);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("tsSwitches"));
  auto* pl = new QVBoxLayout(page);
  for (const TSwitchGroup& g : Groups()) {
    auto* box = new QGroupBox(QString::fromUtf8(g.caption), page);
    auto* bl = new QVBoxLayout(box);
    for (const TSwitchLine& line : g.lines) {
      auto* row = new QHBoxLayout;
      auto* text = new QLabel(QString::fromUtf8(line.description), box);
      // Plain text shows the description literally and still breaks the line at its "\n".
      text->setTextFormat(Qt::PlainText);
      row->addWidget(text, 1);
      auto* sw = new TOnOffSwitch(box);
      const QString param = QLatin1String(line.param);
      sw->setObjectName(QStringLiteral("sw_") + param);
      // param is captured by value, since the loop's variable is gone by the time of a click. The
      // returned result decides whether the slider moves.
      sw->BeforeChange = [this, param](bool on) {
        return SetSwitchParam(param, on ? QStringLiteral("1") : QStringLiteral("0"));
      };
      // The group box owns the slider; the map only refers to it.
      switches_.insert(param, sw);
      row->addWidget(sw);
      bl->addLayout(row);
    }
    pl->addWidget(box);
  }
  auto* portal = new QGroupBox(QStringLiteral("门户"), page);
  auto* row = new QHBoxLayout(portal);
  row->addWidget(new QLabel(QStringLiteral("●  数据刷新间隔时间"), portal));
  seRefreshTime = new QSpinBox(portal);
  seRefreshTime->setObjectName(QStringLiteral("seRefreshTime"));
  // 1440 minutes are 24 hours. A stored value outside the range is clamped when shown: 2000
  // appears as 1440, and the parameter itself changes only through "应用".
  seRefreshTime->setRange(0, 1440);
  row->addWidget(seRefreshTime);
  row->addWidget(new QLabel(QStringLiteral("分钟"), portal));
  row->addStretch();
  btnApply = new QPushButton(QStringLiteral("应用"), portal);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setAutoDefault(false);
  row->addWidget(btnApply);
  pl->addWidget(portal);
  pl->addStretch();
  scroll->setWidget(page);
  tabs->addTab(scroll, QStringLiteral("功能开关 "));
  l->addWidget(tabs);
  connect(btnApply, &QPushButton::clicked, this, &TfrmSystemConfig::ApplyClick);
  // A single border: the window keeps its size, and a window manager then offers neither a
  // maximise box nor a resize (the switches scroll inside it).
  setFixedSize(520, 700);
  PlaceRefDataDialog(this, false);
  // The system menu only: a window manager offers the close box, never minimise or maximise.
  KeepCloseBoxOnly(this);
  // No default: Enter on the focused "应用" applies, as a click does, and does nothing elsewhere.
  fieldkeys::KeepFieldKeys(this, nullptr);
  // Comes after the sliders and the spin box exist, as it writes to both.
  ShowParams();
}

// Only the exact text "1" shows as on. The interval is trimmed first, and text that is no number
// shows as 0. Parameters without a control here are passed over, and a slider whose parameter is
// not in the list stays off.
void TfrmSystemConfig::ShowParams() {
  for (const rSystemParam& p : SystemParamList) {
    if (TOnOffSwitch* sw = switches_.value(p.Param))
      sw->setChecked(p.Value == QLatin1String("1"));
    else if (p.Param == kRefreshParam)
      seRefreshTime->setValue(p.Value.trimmed().toInt());
  }
}

// Used by the sliders and by "应用". True means the list holds the value; on false the user has
// already seen an error box, so callers add none.
bool TfrmSystemConfig::SetSwitchParam(const QString& param, const QString& value) {
  rSystemParam* entry = FindParam(param);
  if (!entry) {
    MsgError(kNoParam);
    return false;
  }
  // An unchanged value counts as success without a request, so "应用" on the same number still
  // reports kApplied.
  if (entry->Value == value) return true;
  const QString old = entry->Value;
  // The entry is changed before the call because the whole list is what gets uploaded; the copy in
  // old is there to undo it.
  entry->Value = value;
  QString error;
  // entry is not used after this call: the list itself was passed, and a pointer into it would
  // dangle if its storage were replaced. The undo therefore searches by name again.
  if (RuvApi.UpdateSystemParam(SystemParamList, error)) return true;
  // The server kept the old value, so the program goes on following it.
  if (rSystemParam* again = FindParam(param)) again->Value = old;
  MsgError(kUpdateFailed + error);
  return false;
}

void TfrmSystemConfig::ApplyClick() {
  const int minutes = seRefreshTime->value();
  if (minutes < 0) {
    MsgInfo(kNegativeRefresh);
    return;
  }
  if (SetSwitchParam(kRefreshParam, QString::number(minutes))) MsgInfo(kApplied);
}
