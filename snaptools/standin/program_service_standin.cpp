#include "snaptools/program_service.h"
#include "snaptools/standin/standin_service.h"

ShadowServicePtr CreateProgramShadowService() { return CreateStandinShadowService(); }
