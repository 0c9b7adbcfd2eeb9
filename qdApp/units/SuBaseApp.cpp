#include "units/SuBaseApp.h"
