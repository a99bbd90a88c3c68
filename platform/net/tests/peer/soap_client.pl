#!/usr/bin/perl
# A SOAP::Lite client, the independent peer that reads the answers of our dispatcher.
# Usage: soap_client.pl URL. Calls the operations of namespace urn:corvinel-peer and prints one
# line per call: "<operation>=<result>" in the canonical form of PeerCanon.pm, or
# "<operation> fault=<faultcode>|<faultstring>".
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SOAP::Lite;
use PeerCanon;

my $url = shift or die "usage: soap_client.pl URL\n";
my $soap = SOAP::Lite->new(proxy => [$url, timeout => 30], default_ns => 'urn:corvinel-peer');
$soap->deserializer(PeerDeserializer->new);
$soap->on_action(sub { qq("urn:corvinel-peer#$_[1]") });
$soap->on_fault(sub { my ($client, $answer) = @_; return $answer; });

sub report {
  my ($name, $som) = @_;
  die "$name: no answer: " . $soap->transport->status . "\n" unless ref $som;
  if ($som->fault) {
    print "$name fault=", $som->faultcode, '|', $som->faultstring, "\n";
  } else {
    print "$name=", canon([$som->paramsall]), "\n";
  }
}

# An exchange record as SOAP::Lite writes it: typed by its class, text that is not ASCII as
# base64Binary, numbers as xsd:int.
my $exchange = bless {
  sRequestId => "r1 \x{416}",
  sRequestData => '<DataRequest sRequestType="TAX"/>',
  iRequestResult => 0,
  bFlag => SOAP::Data->type(boolean => 1),
}, 'TExchange';
report('Lookup', $soap->call('Lookup', SOAP::Data->name(Value => $exchange)));
report('Matches', $soap->call('Matches', SOAP::Data->name(lastName => 'Roe')));
report('Hits', $soap->call('Hits'));
report('Broken', $soap->call('Broken'));
report('Unknown', $soap->call('Unknown'));
