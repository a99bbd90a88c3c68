#!/usr/bin/perl
# A SOAP 1.1 RPC/encoded service written with SOAP::Lite, the independent peer of the SOAP layer
# tests. Listens on 127.0.0.1 on a free port, prints "PORT <n>" once it accepts calls, and serves
# until it is killed. Operations (namespace urn:corvinel-peer):
#   Describe(...)       how SOAP::Lite read the request: the SOAPAction, then per part
#                       "name:type=value" in the canonical form of PeerCanon.pm
#   Search(firstName, lastName, alternateIdentity, scope)
#                       a Matches answer: SOAP-ENC arrays of entries, nested hit arrays, the
#                       searched key shared by two entries (so it travels once, as a multiRef)
#   SearchSdns(...)     the hits as repeated elements (an inline array)
#   EchoExchange(Value) the exchange record back, with iRequestResult 200 and sResultData
#                       "got: " + sRequestData
#   Matrix()            nested SOAP-ENC arrays [[1,2],[3]] and an empty array
#   Fail(reason)        a SOAP fault "Refused: <reason>" with a detail
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SOAP::Transport::HTTP;
use PeerCanon;

package PeerService;
our @ISA = ('SOAP::Server::Parameters');
PeerCanon->import;

our $Action = '';

sub str { SOAP::Data->type(string => $_[0]) }

sub Describe {
  my $self = shift;
  my $envelope = pop;
  my $values = $envelope->method || {};
  my @lines = ("action=$Action");
  my %seen;
  for my $part ($envelope->dataof('//Describe/*')) {
    next if $seen{$part->name}++;    # a repeated name is one array of values
    push @lines, $part->name . ':' . ($part->type // '') . '=' . canon($values->{$part->name});
  }
  return str(join("\n", @lines));
}

sub hits {
  my ($class, @hits) = @_;
  return [map { bless $_, $class } @hits];
}

sub Search {
  my $self = shift;
  my $envelope = pop;
  my $args = $envelope->method || {};
  my $key = bless {
    firstName => str($args->{firstName}),
    lastName => $args->{lastName},    # autotyped: base64Binary when it is not ASCII
    alternateIdentity => str(''),
  }, 'SearchCriteria';
  my $sdn = bless {
    key => $key,
    value => hits('SdnMatch',
      { name => "IVANOV, Pyotr \x{416}", city => str('Moscow'), country => str('Russia'),
        individual => str("line one\r\nline two [b]") },
      { name => str('ACME TRADING'), city => str(''), sanctionsProgram => str('SDGT') }),
  }, 'entry';
  my $alert = bless {
    key => $key,
    value => hits('AlertMatch',
      { file => str('f-1.pdf'), name => str('Doe'), date => str('2024-01-02') }),
  }, 'entry';
  return SOAP::Data->name(return => bless {
    currentDate => str('2024-05-06 07:08'),
    sdnMatches => [$sdn],
    alertMatches => [$alert],
    scope => str($args->{scope}),
  }, 'Matches');
}

sub SearchSdns {
  my $self = shift;
  my $envelope = pop;
  my $args = $envelope->method || {};
  my $name = $args->{lastName} // '';
  return map { SOAP::Data->name(return => bless { name => str($_) }, 'SdnMatch') }
    ("$name 1", "$name 2", "$name 3");
}

sub EchoExchange {
  my $self = shift;
  my $envelope = pop;
  my $value = $envelope->method->{Value};
  $value->{iRequestResult} = 200;
  $value->{sResultData} = 'got: ' . $value->{sRequestData};
  return SOAP::Data->name(return => $value);
}

sub Matrix {
  return (SOAP::Data->name(return => [[1, 2], [3]]), SOAP::Data->name(empty => []));
}

sub Fail {
  my $self = shift;
  my $envelope = pop;
  my $reason = $envelope->method->{reason} // '';
  die SOAP::Fault->faultcode('Server')->faultstring("Refused: $reason")
    ->faultdetail(SOAP::Data->name(info => 'more about it'));
}

package main;

$| = 1;
my $daemon = SOAP::Transport::HTTP::Daemon->new(LocalAddr => '127.0.0.1', LocalPort => 0,
                                                Reuse => 1)
  or die "cannot listen: $!\n";
$daemon->dispatch_to('PeerService')->dispatch_with({'urn:corvinel-peer' => 'PeerService'});
$daemon->deserializer(PeerDeserializer->new);
$daemon->on_action(sub { $PeerService::Action = defined $_[0] ? $_[0] : '(none)' });
print 'PORT ', $daemon->{_daemon}->sockport, "\n";
$daemon->handle;
