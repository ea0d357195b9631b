#pragma once

#include <QString>
#include <set>
#include <utility>

// Fits food names into the Text(30) fields 食品名 and 細分 while keeping every
// (食品名, 細分) pair distinct as the Japanese collation compares names, which is
// how the program tells two foods apart.
class FoodNameShortener {
public:
    static constexpr int MaxLength = 30;
    // Stands for the sub-division of a one-word name: the field takes no empty text.
    static const QString NoSubdivision;

    // The pair as stored: cut to MaxLength characters; a pair that is then taken
    // gets the end of its sub-division replaced by "～2", "～3", ...
    std::pair<QString, QString> add(const QString& name, const QString& subdivision);
    bool contains(const QString& name, const QString& subdivision) const;

    // Characters as the database counts them (code points), and a cut by them.
    static qsizetype length(const QString& text);
    static QString cut(const QString& text, qsizetype maxLength);

private:
    struct Less {
        bool operator()(const std::pair<QString, QString>& a,
                        const std::pair<QString, QString>& b) const;
    };
    std::set<std::pair<QString, QString>, Less> m_taken;
};
