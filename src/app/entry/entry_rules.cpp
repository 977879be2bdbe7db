#include "app/entry/entry_rules.h"

#include "core/platform/number_text.h"

#include <QRegularExpression>

namespace kmt3::app {

EntryOutcome applyEntry(const QString& typed, const QString& mask) {
    EntryOutcome out;
    if (typed.isEmpty()) {
        out.ok = true;
        return out;
    }
    if (typed.size() > 10) {
        out.message = QStringLiteral("Значение превышает предельно допустимое.");
        return out;
    }
    static const QRegularExpression number(QStringLiteral("^(\\d+(,\\d*)?|,\\d+)$"));
    if (!number.match(typed).hasMatch()) {
        out.message = QStringLiteral("Неверный формат или значение вне допустимого диапазона");
        return out;
    }
    QString text = typed;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    out.value = text.toDouble();
    if (typed.contains(QLatin1Char(','))) {
        QString rounded = QString::fromStdString(formatWithMask(out.value, mask.toStdString()));
        rounded.replace(QLatin1Char(','), QLatin1Char('.'));
        out.value = rounded.toDouble();
    }
    out.ok = true;
    return out;
}

QChar filterKey(QChar typed, int sectionId) {
    if (typed == QLatin1Char('+') || typed == QLatin1Char('-')) return QLatin1Char(' ');
    if (sectionId == 1 && typed != QLatin1Char('0') && typed != QLatin1Char('1') && typed != QLatin1Char(' ') &&
        typed != QChar(8))
        return {};
    return typed;
}

}  // namespace kmt3::app
