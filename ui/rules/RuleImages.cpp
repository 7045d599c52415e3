/*
 * Paints the three tree icons into transparent 16 x 16 pixmaps with antialiasing. The rule icon
 * and the unknown-item icon share one sheet drawing, and only the rule icon adds a second pixmap
 * for the selected state.
 */
#include "ui/rules/RuleImages.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korva {

namespace {

constexpr int kSize = 16;

QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A sheet of paper with a folded corner and a few lines of text.
void DrawSheet(QPainter& p, const QColor& paper) {
  // The .5 coordinates put 1 px lines on pixel centres, which keeps the antialiased outline sharp.
  // The cut corner runs from (10.5, 1.5) to (13.5, 4.5), and the two lines below draw its fold.
  QPainterPath sheet;
  sheet.moveTo(3.5, 1.5);
  sheet.lineTo(10.5, 1.5);
  sheet.lineTo(13.5, 4.5);
  sheet.lineTo(13.5, 14.5);
  sheet.lineTo(3.5, 14.5);
  sheet.closeSubpath();
  p.setPen(QColor(90, 90, 110));
  p.setBrush(paper);
  p.drawPath(sheet);
  p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
  p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
  p.setPen(QColor(150, 160, 185));
  // y takes 7, 9 and 11; 13 passes 12 and ends the loop, so there are three text lines.
  for (int y = 7; y <= 12; y += 2) p.drawLine(5, y, 11, y);
}

}  // namespace

QIcon TRuleImages::Root() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(160, 120, 30));
  p.setBrush(QColor(240, 200, 90));
  // The tab is drawn first, so the body drawn next covers its lower part.
  p.drawRect(QRectF(1.5, 3.5, 6, 3));  // the tab
  p.setBrush(QColor(250, 215, 110));
  p.drawRect(QRectF(1.5, 5.5, 13, 8.5));
  p.end();
  return QIcon(pixmap);
}

QIcon TRuleImages::Rule() {
  QPixmap normal = Blank();
  {
    QPainter p(&normal);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSheet(p, Qt::white);
  }
  QPixmap selected = Blank();
  {
    QPainter p(&selected);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSheet(p, QColor(255, 250, 205));
    QPen tick(QColor(20, 140, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(5, 9), QPointF(7.5, 12), QPointF(12.5, 5.5)});
  }
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(selected, QIcon::Selected);
  return icon;
}

QIcon TRuleImages::Unknown() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawSheet(p, QColor(255, 235, 235));
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(200, 20, 20));
  p.drawText(QRect(3, 2, 11, 13), Qt::AlignCenter, QStringLiteral("?"));
  p.end();
  return QIcon(pixmap);
}

}  // namespace korva
