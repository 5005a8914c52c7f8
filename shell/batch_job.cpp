#include "shell/batch_job.h"

CopyJobInputs BatchJobInputs(const BatchRequest& request, JobLog* log) {
    CopyJobInputs inputs;
    inputs.sourceFolder = request.sourceFolder;
    inputs.options.mask = request.mask;
    inputs.targetFolder = request.targetFolder;
    inputs.options.parseJunctions = request.parseJunctions;
    inputs.options.overwrite = request.overwrite;
    inputs.options.overwriteReadOnly = request.overwriteReadOnly;
    inputs.options.ignoreErrors = request.ignoreErrors;
    inputs.options.subfolders = request.subfolders;
    inputs.options.update = request.update;
    inputs.options.verify = request.verify;
    inputs.options.permissions = request.permissions;
    inputs.leaveOutSystemList = request.leaveOutSystemList;
    inputs.leaveOutNames = request.leaveOutNames;
    inputs.options.copyThreads = request.copyThreads;
    inputs.options.mirror = request.mirror;
    inputs.options.mirrorKeepDays = request.mirrorKeepDays;
    inputs.options.mirrorConfirmed = request.mirrorConfirmed;
    inputs.options.retries = request.retries;
    inputs.log = log;
    return inputs;
}
