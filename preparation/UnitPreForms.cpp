#include "UnitPreForms.h"

QPointer<TrvActionsResource> rvActionsResource;
