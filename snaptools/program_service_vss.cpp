#include "snaptools/program_service.h"
#include "snaptools/vss_service.h"

ShadowServicePtr CreateProgramShadowService() { return CreateVssShadowService(); }
