import pytest

from support.agent import PROBE_AGENT, Agent


@pytest.fixture
def probe(home, credentials):
    """A running agent with the module "Probe"."""
    with Agent(credentials, PROBE_AGENT) as running:
        yield running
