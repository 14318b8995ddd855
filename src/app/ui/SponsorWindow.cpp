/*
 * Paints a picture in a fixed-size window that takes one of two forms, chosen in the constructor
 * from a stored setting: a frameless splash that closes itself, or a bordered window that stays.
 * Open builds, centres and shows the window; its first showEvent goes on to FirstShown, which
 * starts the splash timer and clears the setting, so a window built but not shown leaves the
 * setting as it was. Painting does not depend on that state: DrawPicture works on a fixed canvas
 * and hands each panel to DrawPanel.
 */
#include "app/ui/SponsorWindow.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include "ui/AppSession.h"

namespace vorlane {
namespace {

constexpr const char* kSection = "赞助我";
constexpr const char* kFirstOpenKey = "首次打开";

// Both texts are UTF-8, decoded when drawn; the colour fills the badge and, darkened, writes the
// heading.
struct Panel {
    const char* heading;
    const char* text;
    QColor colour;
};

// One of the three panels: a round badge with a simple sign, the heading and the text.
void DrawPanel(QPainter& painter, const QRectF& box, const Panel& panel, int sign) {
    // Kept so that the badge's scaling is undone before the texts are drawn. Pen, brush and font
    // stay changed on return.
    const QTransform base = painter.transform();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(box, 14, 14);

    const QPointF centre(box.center().x(), box.top() + 85);
    painter.setBrush(panel.colour);
    painter.drawEllipse(centre, 52, 52);
    painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Moving the origin to the centre and back makes the sign grow around the badge's centre,
    // which stays put. The pen scales too: 7 units become 9.45.
    painter.translate(centre);
    painter.scale(1.35, 1.35);
    painter.translate(-centre);
    painter.setBrush(Qt::NoBrush);
    if (sign == 0) { // two speech bubbles: tell others
        painter.drawEllipse(centre + QPointF(-9, -6), 14, 11);
        painter.drawEllipse(centre + QPointF(11, 8), 12, 9);
    } else if (sign == 1) { // a magnifier: report what went wrong
        painter.drawEllipse(centre + QPointF(-5, -5), 13, 13);
        painter.drawLine(centre + QPointF(5, 5), centre + QPointF(17, 17));
    } else { // a heart: keep going together
        QPainterPath heart;
        const QPointF c = centre + QPointF(0, 4);
        // Two mirrored curves: from the tip up the left side to the notch, then down the right
        // side back to the tip.
        heart.moveTo(c + QPointF(0, 16));
        heart.cubicTo(c + QPointF(-26, -2), c + QPointF(-12, -26), c + QPointF(0, -10));
        heart.cubicTo(c + QPointF(12, -26), c + QPointF(26, -2), c + QPointF(0, 16));
        painter.drawPath(heart);
    }
    painter.setTransform(base);

    QFont heading = painter.font();
    heading.setPixelSize(48);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(panel.colour.darker(130));
    painter.drawText(QRectF(box.left(), box.top() + 150, box.width(), 64), Qt::AlignCenter,
                     QString::fromUtf8(panel.heading));
    // This copy starts out as the heading's font, so bold has to be turned off again.
    QFont body = painter.font();
    body.setPixelSize(38);
    body.setBold(false);
    painter.setFont(body);
    painter.setPen(QColor(60, 60, 70));
    // In a panel 560 high the text gets 560 - 236 = 324 units from 228 down, ending 8 above the
    // bottom edge.
    painter.drawText(QRectF(box.left() + 30, box.top() + 228, box.width() - 60, box.height() - 236),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromUtf8(panel.text));
}

} // namespace

SponsorWindow::SponsorWindow(AppSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName(QStringLiteral("SponsorWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Settled once for this window: FirstShown changes the stored setting later, but isSplash()
    // keeps its answer.
    splash_ = session_.ReadSetting(kSection, kFirstOpenKey, "真") == "真";
    setWindowTitle(QStringLiteral("支持 Vorlane"));
    if (splash_) {
        // This replaces the whole set of flags, so Qt::Window is repeated; without it a window
        // with a parent would become a child widget inside that parent.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // The splash never takes the keyboard from the main window being set up.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // The window manager puts the caption above the client area, so the picture stays whole.
    setFixedSize(kPictureSize);
}

SponsorWindow* SponsorWindow::Open(AppSession& session, QWidget* parent) {
    // The window frees itself on closing, so the returned pointer must not be used after that.
    auto* window = new SponsorWindow(session, parent);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Needs the size the constructor fixed: for 750 x 250, rect().center() is (374, 124).
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    return window;
}

void SponsorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again after each hide and show; the flag keeps the timer and the
    // setting to the first one.
    if (!shown_) {
        shown_ = true;
        FirstShown();
    }
}

void SponsorWindow::FirstShown() {
    if (!splash_) {
        return;
    }
    // The timer belongs to the window: closing the splash by hand takes the timer with it.
    QTimer::singleShot(kSplashMs, this, &QWidget::close);
    // A read-only config shows the splash again next time; nothing to report.
    session_.WriteSetting(kSection, kFirstOpenKey, "假");
}

void SponsorWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPicture(painter, rect());
}

void SponsorWindow::DrawPicture(QPainter& painter, const QRect& area) {
    // Drawn on a 2400 x 800 canvas of three panels, scaled to the area.
    constexpr qreal kWidth = 2400;
    constexpr qreal kHeight = 800;
    // Paired with the restore at the end, which also takes back the fonts, pens and brushes
    // DrawPanel leaves set.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(area.topLeft());
    // Each axis has its own factor, so an area that is not 3:1 stretches the picture. The window's
    // 750 x 250 gives 0.3125 both ways, and the 76 unit title comes out about 24 pixels high.
    painter.scale(area.width() / kWidth, area.height() / kHeight);

    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0, QColor(49, 94, 156));
    background.setColorAt(1, QColor(98, 63, 150));
    painter.fillRect(QRectF(0, 0, kWidth, kHeight), background);

    QFont title = painter.font();
    title.setPixelSize(76);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 30, kWidth, 90), Qt::AlignCenter,
                     QStringLiteral("喜欢 Vorlane？这样支持它"));
    QFont subtitle = painter.font();
    subtitle.setPixelSize(40);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.setPen(QColor(225, 230, 245));
    painter.drawText(QRectF(0, 116, kWidth, 56), Qt::AlignCenter,
                     QStringLiteral("Vorlane 免费使用，你的口碑和反馈就是最好的支持"));

    // The order matters: a panel's index is also the sign DrawPanel puts on its badge.
    const Panel panels[] = {
        {"告诉朋友", "把 Vorlane 介绍给身边剪视频、做字幕的朋友，让更多人省下校对的时间。",
         QColor(38, 150, 110)},
        {"反馈问题",
         "遇到读取失败、字幕出错或用着别扭的地方，请记下操作步骤，连同程序目录里的 run.log "
         "一起告诉开发者。",
         QColor(214, 120, 40)},
        {"一起变好", "说说你希望 Vorlane 增加的功能。每一条意见都会让下一个版本更顺手。",
         QColor(196, 64, 96)},
    };
    constexpr qreal kMargin = 60;
    constexpr qreal kGap = 50;
    // (2400 - 120 - 100) / 3 is about 726.67, so the panels start at 60, 836.67 and 1613.33, and
    // the last ends at 2340, one margin from the edge.
    const qreal panelWidth = (kWidth - 2 * kMargin - 2 * kGap) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF box(kMargin + i * (panelWidth + kGap), 200, panelWidth, 560);
        DrawPanel(painter, box, panels[i], i);
    }
    painter.restore();
}

} // namespace vorlane
