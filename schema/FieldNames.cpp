/*
 * Copies the first 50 field names of the system food table; fields[i] is indexed without a check,
 * so the table must have at least 50 fields.
 */
#include "schema/FieldNames.h"

#include "schema/Schema.h"

void InitFieldNames(std::array<QString, 50>& FieldNames)
{
    const std::vector<schema::Field>& fields = schema::systemFoodTable().fields;
    for (size_t i = 0; i < FieldNames.size(); ++i)
        FieldNames[i] = fields[i].name;
}
