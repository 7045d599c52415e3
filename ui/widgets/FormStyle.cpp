#include "ui/widgets/FormStyle.h"

#include <QStringList>
#include <QWidget>

namespace korva {

QFont TFormStyle::FormFont() {
  QFont font;
  // The first family installed wins; the fallbacks cover Debian's CJK fonts.
  font.setFamilies(QStringList{QStringLiteral("SimSun"), QStringLiteral("宋体"),
                               QStringLiteral("WenQuanYi Zen Hei"),
                               QStringLiteral("Noto Sans CJK SC"),
                               QStringLiteral("Noto Sans SC")});
  font.setPixelSize(12);
  return font;
}

void TFormStyle::Apply(QWidget* form) {
  if (form) form->setFont(FormFont());
}

}  // namespace korva
