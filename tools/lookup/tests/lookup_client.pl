#!/usr/bin/perl
# A SOAP::Lite client of the lookup service, written apart from our SOAP layer.
# Usage: lookup_client.pl URL PROVIDER_TYPE PROVIDER_DATA REQUEST. Calls echoVelmorLookUpExchange
# once and prints the answer's members as "name=value" lines sorted by name (CR and LF written
# as \r and \n), or "fault=<faultcode>|<faultstring>".
use strict;
use warnings;
use SOAP::Lite;

# The service types its enumeration (TResponseType) by its own schema: read such values as text.
package EnumDeserializer;
BEGIN { our @ISA = ('SOAP::Deserializer'); }

sub typecast {
  my ($self, $value, $name, $attrs, $children, $type) = @_;
  return undef if ref $children || !defined $type;
  return undef if $type =~ m{XMLSchema|soap/encoding};
  return $value;
}

package main;

my ($url, $type, $provider, $request) = @ARGV;
die "usage: lookup_client.pl URL PROVIDER_TYPE PROVIDER_DATA REQUEST\n" unless defined $request;
my $ns = 'urn:unVelmorLookUpIntf-IVelmorLookUp';
my $soap = SOAP::Lite->new(proxy => [$url, timeout => 30], default_ns => $ns);
$soap->on_action(sub { qq("$ns#$_[1]") });
$soap->on_fault(sub { my ($client, $answer) = @_; return $answer; });
$soap->autotype(0);
$soap->deserializer(EnumDeserializer->new);

my $value = SOAP::Data->name(Value => \SOAP::Data->value(
  SOAP::Data->name(sRequestId => 'perl-1')->type('string'),
  SOAP::Data->name(iProviderType => $type)->type('int'),
  SOAP::Data->name(sProviderData => $provider)->type('string'),
  SOAP::Data->name(sRequestData => $request)->type('string'),
))->type('TVelmorLookUpExchange')->uri('urn:unVelmorLookUpIntf');
my $som = $soap->call('echoVelmorLookUpExchange', $value);
die "no answer: " . $soap->transport->status . "\n" unless ref $som;
if ($som->fault) {
  print "fault=", $som->faultcode, '|', $som->faultstring, "\n";
  exit 0;
}
# The answer's object (SOAP::Lite follows its href), members sorted by name.
my $answer = $som->result;
die "the answer holds no object\n" unless ref $answer;
for my $name (sort keys %$answer) {
  my $v = $answer->{$name};
  $v = '' unless defined $v;
  $v =~ s/\r/\\r/g;
  $v =~ s/\n/\\n/g;
  print "$name=$v\n";
}

