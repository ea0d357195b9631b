#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The fixed material the sample data is made from: dish categories, dishes with
// their ingredients (published food numbers) and steps, kinds of user foods,
// names of persons.
class SampleCatalogue {
public:
    struct Portion {
        const char* foodId; // food number of the published table
        double grams;
    };
    struct Dish {
        QString name;
        int category; // index into dishCategories()
        std::vector<Portion> ingredients;
        QStringList steps;
    };
    struct UserFoodKind {
        QString name;
        int groupIndex; // index into schema::foodGroups()
        QString portionGuide;
    };

    static const QStringList& dishCategories();
    static const std::vector<Dish>& dishes();
    // Ingredients that may be added to a dish of a category.
    static const std::vector<Portion>& extras(int category);
    // Words that make a variant of a dish ("減塩" + "肉じゃが").
    static const QStringList& dishVariants();
    static const std::vector<UserFoodKind>& userFoodKinds();
    // Sub-divisions of user foods.
    static const QStringList& userFoodVariants();
    static const QStringList& remarks();
    static const QStringList& surnames();
    static const QStringList& givenNames();
};
