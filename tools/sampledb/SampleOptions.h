#pragma once

#include <QString>
#include <QStringList>

// What to make: the output file and the sizes, resolved from the command line.
struct SampleOptions {
    static constexpr qint64 ReferenceFoods = 2478; // the published table
    static constexpr qint64 DefaultUserFoods = 50;
    static constexpr qint64 MaxUserFoods = 99999; // "00001-A" .. "99999-A"
    static constexpr qint64 DefaultDishes = 100;
    static constexpr qint64 DefaultPersons = 5;
    static constexpr qint64 DefaultDays = 60;
    static constexpr qint64 DefaultFoodsPerRecord = 8;
    // When only the diet rows are given: about this many foods a day, and persons
    // recorded for about two years each.
    static constexpr qint64 GeneratedFoodsPerRecord = 10;
    static constexpr qint64 GeneratedDaysPerPerson = 730;

    QString output;
    qint64 foods = ReferenceFoods + DefaultUserFoods;
    qint64 dishes = DefaultDishes;
    qint64 persons = DefaultPersons;
    qint64 days = DefaultDays;
    qint64 dietRows = DefaultPersons * DefaultDays * DefaultFoodsPerRecord;
    quint64 seed = 1;
    int pwck = 1;

    qint64 userFoods() const { return foods - ReferenceFoods; }
    qint64 records() const { return persons * days; }

    // Fills the options from the arguments (program name first); false with a
    // message for the user on a wrong or missing argument.
    bool parse(const QStringList& arguments, QString* error);
    static QString usage();
};
