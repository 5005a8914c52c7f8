#include "shell/batch_job.h"

CopyJobInputs BatchJobInputs(const BatchRequest& request, JobLog* log) {
    CopyJobInputs inputs;
    inputs.sourceFolder = request.sourceFolder;
    inputs.mask = request.mask;
    inputs.targetFolder = request.targetFolder;
    inputs.parseJunctions = request.parseJunctions;
    inputs.overwrite = request.overwrite;
    inputs.overwriteReadOnly = request.overwriteReadOnly;
    inputs.ignoreErrors = request.ignoreErrors;
    inputs.subfolders = request.subfolders;
    inputs.update = request.update;
    inputs.leaveOutSystemList = request.leaveOutSystemList;
    inputs.leaveOutNames = request.leaveOutNames;
    inputs.copyThreads = request.copyThreads;
    inputs.log = log;
    return inputs;
}
