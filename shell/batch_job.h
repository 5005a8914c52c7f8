#pragma once
#include "copy/copy_job.h"
#include "shell/batch_request.h"

class JobLog;

// The copy job a batch run asks for: the request as the job's inputs, with
// the run's log (null without /l).
CopyJobInputs BatchJobInputs(const BatchRequest& request, JobLog* log);
