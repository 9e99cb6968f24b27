#pragma once

#include <QDoubleValidator>
#include <QLocale>

namespace kova {

// An amount typed as people type it: "300,5", "300.5" and "300" all mean 300.50. A comma
// becomes the decimal point as it is typed; without this QDoubleValidator takes the
// comma for a group separator and its fix-up turns "300,5" into 3005.
class DecimalValidator : public QDoubleValidator
{
public:
    DecimalValidator(double bottom, double top, int decimals, QObject* parent = nullptr)
        : QDoubleValidator(bottom, top, decimals, parent)
    {
        setLocale(QLocale::c());
        setNotation(QDoubleValidator::StandardNotation);
    }

    State validate(QString& input, int& pos) const override
    {
        input.replace(u',', u'.');
        return QDoubleValidator::validate(input, pos);
    }

    void fixup(QString& input) const override { input.replace(u',', u'.'); }
};

} // namespace kova
