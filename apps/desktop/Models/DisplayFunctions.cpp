#include "Models/DisplayFunctions.hpp"
