/*
 * Lays out a fixed-size dialog around a model that it owns and shares by reference with the probe
 * section. The tiles and the configuration text are filled from the model's preview once, during
 * construction. After that the sheet itself updates only the footer message, each time the model
 * signals a change. Closing does not hide the dialog here but is passed to the callback given by
 * the presenter.
 */
#include "ssh/views/SSHConfigPreviewSheet.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TextStyle.h"
#include "ssh/views/EnvironmentBadge.h"
#include "ssh/views/PlainTextPasteboard.h"
#include "ssh/views/SSHConfigPreviewProbeSection.h"
#include "ssh/views/SSHProfileSheetHeader.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using L10n::text;

}  // namespace

// The model is initialised before the body runs, because the header, the tiles, the probe section
// and the text all read from it.
SSHConfigPreviewSheet::SSHConfigPreviewSheet(const SSHConnectionProfile &profile, TerminalVisualSkin skin,
                                             std::function<void()> onClose, QWidget *parent)
    : QDialog(parent)
    , m_model(profile)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("SSHConfigPreviewSheet"));
    setWindowTitle(text("ssh.config_preview.title"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);
    stack->addWidget(new SSHProfileSheetHeader(QStringLiteral("doc.plaintext"), text("ssh.config_preview.title"),
                                               text("ssh.config_preview.subtitle"), m_model.profile(), skin));
    stack->addWidget(makeStatistics(skin));

    // The probes and the configuration share the height left; each scrolls on its own.
    m_probes = new SSHConfigPreviewProbeSection(m_model, skin);
    auto *probeScroll = new QScrollArea;
    probeScroll->setObjectName(QStringLiteral("probeScroll"));
    probeScroll->setFrameShape(QFrame::NoFrame);
    // The section follows the width of the viewport, which suits the horizontal scroll bar being
    // switched off.
    probeScroll->setWidgetResizable(true);
    probeScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    probeScroll->setWidget(m_probes);
    // setWidget() turns on background filling for the widget it takes, so this must come after it.
    // With both fills off, the sheet's own background shows behind the probes.
    probeScroll->viewport()->setAutoFillBackground(false);
    m_probes->setAutoFillBackground(false);
    // The stretch factors 2 and 1 divide the height: of 300 pixels shared, the probes get 200 and
    // the configuration 100, as far as their size limits allow.
    stack->addWidget(probeScroll, 2);
    stack->addWidget(makeConfigurationText(), 1);

    auto *footer = new QHBoxLayout;
    m_message = SSHRouteDiagnosticStyle::footerMessage();
    footer->addWidget(m_message, 1);
    // Keeps the buttons at the trailing edge while there is no message.
    footer->addStretch(0);
    m_copy = new QPushButton(Icons::icon(QStringLiteral("doc.on.doc")), text("ssh.config_preview.copy"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    m_copy->setAutoDefault(false);
    m_close = new QPushButton(text("action.close"));
    m_close->setAutoDefault(false);
    footer->addWidget(m_copy);
    footer->addWidget(m_close);
    stack->addLayout(footer);

    // The text comes from the model at the moment of the click, not from the text view, so any
    // work the model ties to copying is done as well.
    connect(m_copy, &QPushButton::clicked, this, [this] { PlainTextPasteboard::write(m_model.copyConfiguration()); });
    // Going through reject() gives the button and the Escape key one path.
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_model, &SSHConfigPreviewModel::changed, this, &SSHConfigPreviewSheet::refresh);
    // The first call sets the state that no signal has announced yet, and hides the message label
    // if there is nothing to say.
    refresh();
}

// QDialog::reject() is deliberately not called, so the dialog neither hides nor emits rejected()
// or finished() here. What happens next is up to the callback; with an empty one, nothing does.
void SSHConfigPreviewSheet::reject()
{
    if (m_onClose)
        m_onClose();
}

// Reads the preview straight from the model and stores the three value labels in members. Nothing
// updates them later, so they describe the preview as it was at construction.
QWidget *SSHConfigPreviewSheet::makeStatistics(TerminalVisualSkin skin)
{
    auto *tiles = new QWidget;
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Puts one caller-made value label on a plate, next to an icon and under a small title. The
    // label gets its font here, and its parent through the layouts. The lambda captures locals by
    // reference, so it must not outlive this function.
    const auto tile = [&](const char *titleKey, const char *symbol, QLabel *value) {
        auto *plate = new RoundedPanel(TerminalSkin::controlFill(skin), 7);
        auto *layout = new QHBoxLayout(plate);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(8);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::icon(QLatin1String(symbol), TerminalSkin::accent(skin)).pixmap(16, 16));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(text(titleKey));
        QFont small = TextStyles::font(TextStyle::caption2, QFont::Medium);
        // The title is set a tenth smaller than the caption style, so a 10 point font becomes 9
        // point.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        title->setFont(small);
        title->setForegroundRole(QPalette::PlaceholderText);
        value->setFont(TextStyles::monospacedFont(TextStyle::caption, QFont::DemiBold));
        texts->addWidget(title);
        texts->addWidget(value);
        layout->addWidget(icon);
        layout->addLayout(texts, 1);
        // Equal stretch shares the row's width evenly between the tiles.
        row->addWidget(plate, 1);
    };
    m_targetAlias = new ElidedLabel(Qt::ElideMiddle);
    m_targetAlias->setObjectName(QStringLiteral("targetAlias"));
    m_targetAlias->setFullText(m_model.preview().targetAlias);
    m_targetAlias->setToolTip(OutsideText::toolTip(m_model.preview().targetAlias));
    m_hostBlocks = new QLabel(QString::number(m_model.preview().hostBlockCount));
    m_hostBlocks->setObjectName(QStringLiteral("hostBlocks"));
    m_lines = new QLabel(QString::number(m_model.preview().lineCount));
    m_lines->setObjectName(QStringLiteral("lines"));
    tile("ssh.config_preview.target_alias", "scope", m_targetAlias);
    tile("ssh.config_preview.host_blocks", "list.bullet.rectangle", m_hostBlocks);
    tile("ssh.config_preview.lines", "number", m_lines);
    return tiles;
}

// The plate supplies the tint and border, and the editor on it stays frameless and see-through.
QWidget *SSHConfigPreviewSheet::makeConfigurationText()
{
    const QColor primary = palette().color(QPalette::WindowText);
    auto *plate = new RoundedPanel(QColor::fromRgbF(0, 0, 0, 0.05f), 7);
    plate->setBorder(SSHRouteDiagnosticStyle::faded(primary, 0.08));
    auto *layout = new QVBoxLayout(plate);
    // The smaller right and bottom margins let the scroll bars sit close to the plate's edge,
    // while the text keeps its inset at the left and top.
    layout->setContentsMargins(10, 10, 4, 4);
    m_config = new QPlainTextEdit(m_model.preview().config);
    m_config->setObjectName(QStringLiteral("configurationText"));
    m_config->setReadOnly(true);
    m_config->setFrameShape(QFrame::NoFrame);
    // Without wrapping, each configuration line stays on one visible line, and long ones scroll
    // sideways.
    m_config->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_config->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_config->setFont(TextStyles::monospacedFont(TextStyle::caption));
    m_config->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    layout->addWidget(m_config);
    return plate;
}

// An empty message hides the label, so the footer's stretch takes over its space.
void SSHConfigPreviewSheet::refresh()
{
    m_message->setText(m_model.message());
    m_message->setVisible(!m_model.message().isEmpty());
}
