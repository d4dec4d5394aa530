"""What differs between the CMP clients of the suite. A message's pvno names its dialect."""

import hashlib
import hmac


class ManagerDialect:
    """The certificate manager: RFC 4210, with every reply protected as its request was."""

    answers_confirmation_over_tcp = False

    def mac(self, code, parameters, data):
        key = code.encode() + parameters["salt"].native
        for _ in range(parameters["iterations"].native):
            key = hashlib.new(parameters["owf"]["algorithm"].native, key).digest()
        return hmac.digest(key, data, "sha1")

    def signs(self, step, request_was_signed):
        """Whether the reply to that step is signed, not protected by a MAC."""
        return request_was_signed

    def exchange_key(self, header):
        """What joins the messages of one exchange."""
        return header["transaction_id"].native

    def continues(self, exchange, header):
        return header["recipient_nonce"].native == exchange.nonce


DIALECTS = {2: ManagerDialect()}
