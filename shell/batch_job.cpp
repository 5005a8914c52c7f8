#include "shell/batch_job.h"

CopyJobInputs BatchJobInputs(const BatchRequest& request, JobLog* log) {
    CopyJobInputs inputs;
    inputs.sourceFolder = request.sourceFolder;
    inputs.targetFolder = request.targetFolder;
    inputs.options = request.options;
    inputs.log = log;
    return inputs;
}
