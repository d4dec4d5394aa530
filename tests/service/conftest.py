"""An installation of the service with a signer for its programs."""

import pytest

from support.installation import Installation, Signer, needs_root


@pytest.fixture
def signer(tmp_path):
    return Signer(tmp_path / "signer")


@pytest.fixture
def installation(home, signer):
    needs_root()
    made = Installation(home, signer)
    yield made
    made.remove()
