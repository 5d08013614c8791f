// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_RELATIONAL_MODEL_H
#define FDPRESERVE_MODEL_RELATIONAL_MODEL_H

// The values every part of the tool passes around: interned attribute
// names, attribute lists with their set operations, dependency records,
// the two collections the input becomes, and the design that holds them.
#include "model/attribute_list.h"   // IWYU pragma: export
#include "model/dependency.h"       // IWYU pragma: export
#include "model/dependency_list.h"  // IWYU pragma: export
#include "model/design.h"           // IWYU pragma: export
#include "model/name_table.h"       // IWYU pragma: export
#include "model/schema_list.h"      // IWYU pragma: export

#endif  // FDPRESERVE_MODEL_RELATIONAL_MODEL_H
