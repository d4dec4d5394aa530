"""A certificate authority to practise against; see practice/README.md."""

from .authority import Authority

__all__ = ["Authority"]
