#include "snaptools/program_service.h"
#include "snaptools/vss_service.h"

// Each shipped build is compiled with the layout of the systems it serves.
#ifndef SNAPTOOLS_VSS_LAYOUT
#define SNAPTOOLS_VSS_LAYOUT kVistaAndLater
#endif

ShadowServicePtr CreateProgramShadowService() { return CreateVssShadowService(VssLayout::SNAPTOOLS_VSS_LAYOUT); }
