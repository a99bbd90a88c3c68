# Shared by the SOAP::Lite peer scripts: the canonical text of a value, and a deserializer that
# reads enumeration values of a service's own types as their text.
package PeerCanon;
use strict;
use warnings;
use Scalar::Util qw(reftype);
use Exporter 'import';
our @EXPORT = qw(canon);

# Strings quoted with every character outside printable ASCII as \uXXXX, arrays in [], hashes
# in {} with sorted keys, blessed ones prefixed by their class.
sub canon {
  my $v = shift;
  return 'undef' unless defined $v;
  $v = $$v while ref $v eq 'REF' || ref $v eq 'SCALAR';
  my $r = ref $v;
  if ($r && reftype($v) eq 'ARRAY') {
    return ($r eq 'ARRAY' ? '' : $r) . '[' . join(',', map { canon($_) } @$v) . ']';
  }
  if ($r && reftype($v) eq 'HASH') {
    return ($r eq 'HASH' ? '' : $r) . '{'
      . join(',', map { "$_=" . canon($v->{$_}) } sort keys %$v) . '}';
  }
  my $s = "$v";
  $s =~ s/([^\x20-\x7e])/sprintf('\\u%04X', ord $1)/ge;
  return "'$s'";
}

package PeerDeserializer;
use SOAP::Lite;
our @ISA = ('SOAP::Deserializer');

sub typecast {
  my ($self, $value, $name, $attrs, $children, $type) = @_;
  return undef if ref $children || !defined $type;
  return undef if $type =~ m{XMLSchema|soap/encoding};    # SOAP::Lite's own: arrays, xsd
  return $value;
}

1;
