#pragma once
// Article file text for measurements: Chinese with punctuation, some ASCII
// and line breaks, so every normalising step has work to do.

#include <QString>

inline QString sampleArticle(qsizetype n)
{
    const QString sample =
        QString::fromUtf8("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。Spring 2026 ab c\r\n");
    QString s;
    s.reserve(n);
    while (s.size() < n)
        s += sample;
    s.truncate(n);
    return s;
}
