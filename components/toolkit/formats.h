// The standard forms of the toolkit's products, made and read by the PKI toolkit: CMS SignedData
// and EnvelopedData (RFC 5652), digests, block ciphers and sig documents. Keys stay where they are:
// the signer's credential signs, and a key transport is asked of a callback. Each job has a header
// of its own, which this one gathers.
//
// These headers are the wall between the PKI toolkit and OpenSSL, whose names clash: they hold
// neither. Every failure is a components::Failure.
#pragma once

#include "components/toolkit/ciphers.h"
#include "components/toolkit/cms_signing.h"
#include "components/toolkit/cms_verifying.h"
#include "components/toolkit/der_files.h"
#include "components/toolkit/digests.h"
#include "components/toolkit/directory_urls.h"
#include "components/toolkit/envelopes.h"
#include "components/toolkit/findings.h"
#include "components/toolkit/sig_documents.h"
#include "components/toolkit/toolkit_log.h"
