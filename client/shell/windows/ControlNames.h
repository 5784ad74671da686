#pragma once
// Each control keeps its classic name (txtInput, Label15, cmdOK ...) as its
// object name: its behaviour is described under that name, and tests and
// tools can find it by it.

#include <QObject>
#include <QString>

#include <initializer_list>
#include <utility>

namespace controlnames
{

inline void name(std::initializer_list<std::pair<QObject *, const char *>> named)
{
    for (const auto &[object, objectName] : named)
        object->setObjectName(QLatin1String(objectName));
}

// A control array: "name_0", "name_1", ... by index.
template <class Controls> void nameArray(const Controls &controls, const char *arrayName)
{
    int index = 0;
    for (QObject *control : controls)
        control->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(arrayName)).arg(index++));
}

} // namespace controlnames
